% Recursive calls: fib(25) makes 242785 calls.
1;
function r = fib(n)
  if n < 2
    r = n;
  else
    r = fib(n - 1) + fib(n - 2);
  end
endfunction
tic;
f = fib(25);
t = toc;
fprintf('check %d\n', f);
fprintf('time %.6f\n', t);
