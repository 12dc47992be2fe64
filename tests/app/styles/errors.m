% What figurestyle refuses, on figure 0 (made at the first call). Each
% case: the call and the identifier of its error; the element stays.
before = {figurestyle('draw'), figurestyle('titlefont'), figurestyle('plotmargin')};
cases = {};
cases(end + 1, :) = {'figurestyle(''Draw'', ''r'')', 'OZM:unknownOpt'};
cases(end + 1, :) = {'figurestyle(''titlefont'', Font=repmat(''x'', 1, 32))', 'OZM:objTooLarge'};
cases(end + 1, :) = {'figurestyle(''titlefont'', LineWidth=2)', 'OZM:unknownNamedArg'};
cases(end + 1, :) = {'figurestyle(''draw'', Bold=true)', 'OZM:unknownNamedArg'};
cases(end + 1, :) = {'figurestyle(''plotmargin'', Size=1)', 'OZM:unknownNamedArg'};
cases(end + 1, :) = {'figurestyle(''plotmargin'', Left=[1 2])', 'OZM:unknownOpt'};
cases(end + 1, :) = {'figurestyle(''draw'', LineWidth=1e4)', 'OZM:outOfRangeArg'};
cases(end + 1, :) = {'figurestyle(''titlefont'', Color=''bogus'')', 'vk:colorname'};
cases(end + 1, :) = {'figurestyle(3)', 'OZM:wrongType'};
cases(end + 1, :) = {'plotset(Bogus=1)', 'OZM:unknownNamedArg'};
cases(end + 1, :) = {'plotset(''Bogus'', 1)', 'OZM:unknownOpt'};
for k = 1:size(cases, 1)
  id = '';
  try
    eval(cases{k, 1});
  catch err
    id = err.identifier;
  end
  assert(strcmp(id, cases{k, 2}), sprintf('%s gave "%s"', cases{k, 1}, id));
end
after = {figurestyle('draw'), figurestyle('titlefont'), figurestyle('plotmargin')};
assert(isequal(before, after));
% A name of 31 bytes fits.
figurestyle('titlefont', Font=repmat('y', 1, 31));
f = figurestyle('titlefont');
assert(strcmp(f.Font, repmat('y', 1, 31)));
