% An error after a run of scalar statements is located on its own line.
function r = scaled(x)
  a = x + 1;
  b = a * 2;
  r = b(3);
endfunction

y = 1;
y = y * 2 + scaled(y);
