% error formats its message; a format given no data that stops at a
% conversion raises the text as written, and only an empty message raises
% nothing.
cases = {
  {'%s'}, '%s';
  {'%d'}, '%d';
  {'a%sb'}, 'a%sb';
  {'%d %d', 1}, '1 ';
  {'x%d', 5}, 'x5';
  {'%d,', [1 2 3]}, '1,2,3,';
  {'100%%'}, '100%';
  {'my:id', '%s'}, '%s'
};
for k = 1:size(cases, 1)
  args = cases{k, 1};
  raised = '';
  try
    error(args{:});
  catch e
    raised = e.message;
  end
  assert(strcmp(raised, cases{k, 2}), raised);
end
went_on = false;
try
  error('');
  error('%s', '');
  went_on = true;
catch
end
assert(went_on);
