function y = first_point(x, f)
  % f(x), the first point a solver asks for kept in the global `first`.
  global first
  if isempty(first)
    first = x;
  end
  y = f(x);
