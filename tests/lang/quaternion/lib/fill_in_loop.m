% A quaternion array filled element by element inside a function.
function q = fill_in_loop(n)
  q = quaternion(0);
  for k = 1:n
    q(k) = quaternion(k, 2 * k, 0, 0);
  end
