function ok = close_to(x, y)
  % x and y agree in size and up to rounding: the 1-norm of the difference
  % relative to the data (1 when the data are smaller).
  ok = isequal(size(x), size(y)) && norm(x - y, 1) <= 1e-10 * max(1, norm(y, 1));
endfunction
