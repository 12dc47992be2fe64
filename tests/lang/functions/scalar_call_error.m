% An error three calls down, all of real scalar arguments: its message, the
% line it names and the call stack printed are those of the general calls.
function r = outer(n)
  r = middle(n + 1, 2);
endfunction

function r = middle(a, b)
  r = a * b;
  r = inner(r);
endfunction

function r = inner(x)
  if x > 5
    error('scalar:deep', 'too big: %d', x);
  end
  r = x;
endfunction

assert(outer(1) == 4)
outer(2)
