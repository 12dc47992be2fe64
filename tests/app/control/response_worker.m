% What the response builtins decide before any response is sampled:
% responseset's options, empty systems, and the inputs they refuse.
s = responseset();
assert(isequal(fieldnames(s), {'Delay', 'NegFreq', 'Offset'}));
assert(s.Delay == 0 && ~s.NegFreq && s.Offset == 0);
s = responseset(s, 'Delay', 2, 'Range', [1 10]);
assert(s.Delay == 2 && isequal(s.Range, [1 10]));

% An empty system gives one [] per output.
[m, w] = bodemag([], []);
assert(isempty(m) && isempty(w));
[re, im, w] = nyquist(zeros(1, 0), [1 1]);
assert(isempty(re) && isempty(im) && isempty(w));

cases = {};
cases(end + 1, :) = {'bodemag(1, [1 1], ''r'', ''g'')', 'OZM:badArg'};
cases(end + 1, :) = {'nyquist(-1, 1, 1, 0)', 'OZM:badArg'};
cases(end + 1, :) = {'bodemag(-1, [1 0], 1, [0 0])', 'OZM:invalidMultiIn'};
cases(end + 1, :) = {'bodemag([1; 1], [1 1])', 'OZM:incompSize'};
cases(end + 1, :) = {'[m, w] = bodemag([1; 1], [1 1; 1 2])', 'OZM:badSize'};
cases(end + 1, :) = {'dbodemag(1, [1 1], 0)', 'OZM:outOfRangeArg'};
cases(end + 1, :) = {'dbodemag(1, [1 1], -1)', 'OZM:outOfRangeArg'};
cases(end + 1, :) = {'dbodemag(1, [1 1], NaN)', 'OZM:outOfRangeArg'};
cases(end + 1, :) = {'dbodemag(1, [1 1], Inf)', 'OZM:outOfRangeArg'};
cases(end + 1, :) = {'dbodemag(1, [1 1], [1 2])', 'OZM:nonScalarArg'};
cases(end + 1, :) = {'bodemag(1, [1 1], Bogus=1)', 'OZM:unknownNamedArg'};
cases(end + 1, :) = {'bodemag(1, [1 1], id=[1 2])', 'OZM:nonScalarArg'};
for k = 1:size(cases, 1)
  id = '';
  try
    eval(cases{k, 1});
  catch err
    id = err.identifier;
  end
  assert(strcmp(id, cases{k, 2}), sprintf('%s gave "%s"', cases{k, 1}, id));
end
