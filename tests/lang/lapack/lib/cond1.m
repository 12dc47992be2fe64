function c = cond1(A)
  % The 1-norm condition number, computed from the inverse.
  c = norm(A, 1) * norm(inv(A), 1);
endfunction
