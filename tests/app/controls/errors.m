% What the control builtins refuse, outside any instance (figure 0 is made
% at the first call). Each case: the call and its error.
cases = {};
cases(end + 1, :) = {'slider(''x'', [1 2], [0 1; 0 2; 0 3])', 'OZM:incompSize'};
cases(end + 1, :) = {'slider(''x'', 1, [0 1 2])', 'OZM:badSize'};
cases(end + 1, :) = {'slider(''x'', 1, [0 1], ''l'', ''r'', 1, 2)', 'OZM:tooManyArgin'};
cases(end + 1, :) = {'slider(''x'', 1, [0 1], Color=''r'')', 'OZM:unknownNamedArg'};
cases(end + 1, :) = {'button(''a'', 1, ''q'')', 'OZM:unknownOpt'};
cases(end + 1, :) = {'button(''a'', [1 2], ''c'')', 'OZM:badSize'};
cases(end + 1, :) = {'button(5, 1)', 'OZM:wrongType'};
cases(end + 1, :) = {'pushbutton(''a'', ''r'', 1, 2)', 'OZM:tooManyArgin'};
cases(end + 1, :) = {'popupmenu(''mode'', {''a'', ''b''}, 3)', 'OZM:indexOutOfRange'};
cases(end + 1, :) = {'popupmenu(''mode'', {''a'', 2}, 1)', 'OZM:wrongType'};
cases(end + 1, :) = {'textfield(''x'', ''f'', 1)', 'OZM:unknownOpt'};
cases(end + 1, :) = {'textfield(''x'', ''%q'', 1)', 'OZM:unknownOpt'};
cases(end + 1, :) = {'vertcontrols(''x'')', 'OZM:wrongType'};
cases(end + 1, :) = {'settabs([2 3])', ''};
cases(end + 1, :) = {'textfield(''x'', ''%.500f'', 1e300, id=2)', ''};
for k = 1:size(cases, 1)
  id = '';
  try
    eval(cases{k, 1});
  catch err
    id = err.identifier;
  end
  assert(strcmp(id, cases{k, 2}), [cases{k, 1} ' gave ' id]);
end
