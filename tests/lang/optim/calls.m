% Every optimiser and quadrature: an error in the function at a later call
% reaches the caller's try, leaving nothing of the builtin behind (the loop
% around it keeps its passes); extra inputs reach every call unchanged.
global count seen
function y = late(x, f)
  global count
  count = count + 1;
  if count >= 3
    error('late:fail', 'call %d', count);
  end
  y = f(x);
endfunction
fails = {
  @() quad(@(x) late(x, @(t) t), 0, 1);
  @() integral(@(x) late(x, @(t) t), 0, 1);
  @() fminbnd(@(x) late(x, @(t) (t - 1)^2), [0 3]);
  @() fminsearch(@(x) late(x, @(t) sum(t.^2)), [1 1]);
  @() fsolve(@(x) late(x, @(t) t.^2 - 4), [1 1]);
  @() lsqnonlin(@(x) late(x, @(t) t - 4), [1 1]);
  @() lsqcurvefit(@(p, xd) late(p, @(q) q(1) * xd), [1 1], [1 2], [2 4]);
  @() fmincon(@(x) late(x, @(t) sum(t)), [1 1], [1 1], 1);
  @() fzero(@(x) late(x, @(t) t - 0.3), [0 1])
};
passes = 0;
for k = 1:numel(fails)
  count = 0;
  try
    fails{k}();
    assert(false)
  catch e
    assert(strcmp(e.identifier, 'late:fail') && count == 3, sprintf('case %d', k))
  end
  passes = passes + 1;
end
assert(passes == numel(fails))

function y = recorded(x, varargin)
  global seen
  seen{end + 1} = varargin;
  y = (sum(x(:)) - 1)^2;
endfunction
function y = root(x, p, q)
  global seen
  seen{end + 1} = {p, q};
  y = x - 0.25;
endfunction
function y = model(p, xd, a, b)
  global seen
  seen{end + 1} = {a, b};
  y = p(1) * xd;
endfunction
runs = {
  @() fminbnd(@recorded, [0 3], [], 'k', [1 2]);
  @() fminsearch(@recorded, [1 1], [], 'k', [1 2]);
  @() fsolve(@recorded, 1, [], 'k', [1 2]);
  @() lsqnonlin(@recorded, 1, [], 'k', [1 2]);
  @() fzero(@root, [0 1], [], 'k', [1 2]);
  @() fzero(@root, 1, [], 'k', [1 2]);
  @() lsqcurvefit(@model, 1, [1 2], [2 4], [], 'k', [1 2])
};
for k = 1:numel(runs)
  seen = {};
  runs{k}();
  assert(numel(seen) > 2, sprintf('case %d', k))
  for j = 1:numel(seen)
    assert(numel(seen{j}) == 2 && strcmp(seen{j}{1}, 'k') && isequal(seen{j}{2}, [1 2]), ...
           sprintf('case %d, call %d', k, j))
  end
end
