% A text or function value that names no function is shown whole in the
% message, whatever characters it holds.
function m = message_of(f)
  m = '';
  try
    f();
  catch e
    m = e.message;
  end
endfunction
cases = {
  @() feval(str2fun('@(x) x - 1'), 1), 'Undefined function ''@(x) x - 1''';
  @() feval('@(x) x', 1), 'Undefined function ''@(x) x''';
  @() feval(str2fun('a b'), 1), 'Undefined function ''a b''';
  @() feval('nosuch', 1), 'Undefined function ''nosuch'''
};
for k = 1:size(cases, 1)
  m = message_of(cases{k, 1});
  want = cases{k, 2};
  assert(numel(m) >= numel(want) && strcmp(m(1:numel(want)), want), m);
end
h = str2fun('@(x) x - 1');
try
  h(1);
catch e
  assert(strcmp(e.message, 'Undefined function ''@(x) x - 1'''), e.message);
end
