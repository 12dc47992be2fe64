% A function of no library, in a file of its own.
function y = offset_by(x, d)
  y = x + d;
