% A short tour of the language, run by scripts/run.sh.
use numbers

fprintf('Primes below 30: %s\n', sprintf('%d ', primes_below(30)));
fprintf('Fibonacci: %s\n', sprintf('%d ', fibonacci(12)));

% Matrices are stored row by row; A' is the transpose.
A = [2 1; 1 3]
B = A * A'

% Functions defined in this file, with several results.
function [lo, hi] = bounds(v)
  lo = min(v);
  hi = max(v);
endfunction
[lo, hi] = bounds([4 -2 9 3]);
fprintf('Bounds: %d to %d\n', lo, hi);

% Text evaluated at run time.
fprintf('eval gives %g\n', eval('sum(1:10) / 2'));

% Errors can be caught.
try
  error('tour:demo', 'a deliberate error');
catch err
  message = err.message;
  fprintf('Caught: %s\n', message);
end
