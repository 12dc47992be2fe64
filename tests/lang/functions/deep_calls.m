% Recursions 10^4 deep, one after another in the same engine. Each frame
% leaves a hole in the variable area too small for a scalar (an empty value
% replaced by a number); the allocator must not scan past every block after
% such a hole at each call, which made the second recursion take minutes.
function r = holes(n)
  x = [];
  x = n;
  if n <= 0
    r = 0;
  else
    r = x + holes(n - 1);
  end
endfunction

function r = down(n, acc)
  if n <= 0
    r = acc;
  else
    r = down(n - 1, acc + n);
  end
endfunction

function r = fails_at(n)
  if n == 0
    error('deep:bottom', 'bottom reached');
  end
  r = fails_at(n - 1);
endfunction

for pass = 1:2
  assert(holes(10000) == 50005000)
  assert(down(10000, 0) == 50005000)
end
% An error 10^4 frames down unwinds them all; calls go on as before.
check_error_id(@() fails_at(10000), 'deep:bottom')
assert(holes(10000) == 50005000)
