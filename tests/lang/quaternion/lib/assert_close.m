% Asserts that two quaternion or double arrays have one shape and agree to
% tol relative to the second's norm (at least 1).
function assert_close(a, b, tol)
  da = double(a);
  db = double(b);
  assert(isequal(size(da), size(db)) && norm(da(:) - db(:)) <= tol * max(1, norm(db(:))))
