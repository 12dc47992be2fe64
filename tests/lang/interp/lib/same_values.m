% True when a and b have one size and equal elements, NaN matching NaN.
function b = same_values(a, b)
  if ~isequal(size(a), size(b))
    b = false;
    return;
  end
  same = (a == b) | (isnan(a) & isnan(b));
  b = all(same(:));
endfunction
