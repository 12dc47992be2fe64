function ok = near(x, y, tol)
  % x and y agree in size and, relative to y's 1-norm (at least 1), to
  % within tol (1e-12 by default).
  if nargin < 3
    tol = 1e-12;
  end
  ok = isequal(size(x), size(y)) && norm(x - y, 1) <= tol * max(1, norm(y, 1));
endfunction
