function y = through_script(x)
  % x^2 - 4: its root in [0, 5] is 2.
  y = x^2 - 4;
