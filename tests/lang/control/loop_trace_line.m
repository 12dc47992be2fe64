% An error in a loop of scalar statements, after passes of it were made, is
% located on its own line.
function r = halves(n)
  r = 0;
  for i = 1:n
    r = r + i * 0.5;
    if i > 3
      r = r - i * late;
    end
  end
  late = 1;
endfunction

y = halves(10);
