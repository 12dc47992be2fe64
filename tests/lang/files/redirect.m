% redirect: the table, its listing on standard output, and the loop of
% standard output and standard error that it refuses.
redirect(2, 1);
redirect
assert(isequal(redirect(2), [1 0]));
assert(isequal(redirect(), [1 0; 1 0]));
caught = '';
try
  redirect(1, 2);
catch err
  caught = err.identifier;
  disp(err.message);
end
assert(strcmp(caught, 'OZM:redirectLoop'));
redirect(2, 2);
redirect(1, 7, true);
redirect(1)
redirect(1, 1);
redirect(2)
caught = '';
try
  redirect(3, 1);
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:badFileID'));
