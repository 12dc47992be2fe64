% try and catch: errors raised by the language and by error() are caught
% where they are handled, and lasterr tells what happened.
caught = 0;
try
  x = [1 2 3];
  y = x(5);
catch
  caught = 1;
end
assert(caught == 1)

function check(v)
  if v > 2
    error('too large: %d', v);
  end
endfunction

msg = '';
try
  check(1);
  check(5);
catch err
  msg = err.message;
end
assert(strcmp(msg, 'too large: 5'))

% A caught error inside a loop lets the loop go on.
failures = 0;
for k = 1:4
  try
    check(k);
  catch
    failures = failures + 1;
  end
end
assert(failures == 2)
