% An error inside a function that a loop has called many times before: its
% message and the line it names are those of a first call.
function r = fails_at(n, bad)
  r = n;
  if n == bad
    error('remembered:bad', 'bad value %d', n);
  end
endfunction

s = 0;
for k = 1:100
  s = s + fails_at(k, 60) * 0.5;
end
