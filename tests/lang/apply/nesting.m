% Errors in the called function, calls of these builtins inside the called
% functions, and results that make the block grow.

function r = fail_second(x)
  global calls
  calls = calls + 1;
  if calls == 2
    error('test:second', 'second call');
  end
  r = x;
endfunction

global calls
builtins = {@(f, c) map(f, c), @(f, c) cellfun(f, c), @(f, c) arrayfun(f, c)};
inputs = {{1, 2, 3}, {1, 2, 3}, [1 2 3]};
for i = 1:numel(builtins)
  calls = 0;
  b = builtins{i};
  caught = false;
  try
    b(@fail_second, inputs{i});
  catch err
    caught = strcmp(err.identifier, 'test:second');
  end
  assert(caught && calls == 2)
end

% Three levels deep.
function r = level3(x)
  r = cellfun(@(y) y + 1, num2cell(x));
endfunction
function r = level2(x)
  r = arrayfun(@(y) sum(level3([y y])), x);
endfunction
function r = level1(c)
  r = map(@level2, c);
endfunction
r = level1({[1 2], 3});
assert(isequal(r, {[4 6], 8}))

% Large results: the block grows while the builtin runs.
big = map(@(k) zeros(1, 20000) + k, num2cell(1:40));
assert(numel(big) == 40 && big{40}(20000) == 40 && sum(big{17}) == 17 * 20000)
