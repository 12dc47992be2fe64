% What text, math and fontset refuse, outside any instance (figure 0 is
% made at the first call). Each case: the call and its error.
cases = {};
cases(end + 1, :) = {'text(1, 2, ''abc'', ''x'')', 'OZM:wrongType'};
cases(end + 1, :) = {'text(1, 2, ''abc'', ''ltc'')', 'OZM:wrongType'};
cases(end + 1, :) = {'text(1, 2, ''abc'', 5)', 'OZM:wrongType'};
cases(end + 1, :) = {'text(''a'', 5)', 'OZM:tooManyArgin'};
cases(end + 1, :) = {'text(0, 0)', 'OZM:wrongType'};
cases(end + 1, :) = {'text(1, 2, 3)', 'OZM:wrongType'};
cases(end + 1, :) = {'text(1, 2, 3, 4, ''a'', ''l'')', 'OZM:tooManyArgin'};
% An input between the text and its justification.
cases(end + 1, :) = {'text(1, 2, ''a'', 7, ''l'')', 'OZM:tooManyArgin'};
cases(end + 1, :) = {'text(0, 0, ''a'', Bogus=1)', 'OZM:unknownNamedArg'};
% debug belongs to math only.
cases(end + 1, :) = {'text(0, 0, ''a'', debug=true)', 'OZM:unknownNamedArg'};
cases(end + 1, :) = {'text([1 2], 0, ''a'')', 'OZM:nonScalarArg'};
cases(end + 1, :) = {'text(1i, 0, ''a'')', 'OZM:wrongType'};
% An unknown control word, \foo (char(92) is the backslash), is told on
% the error stream and drawn as text (tests/app/text/refused).
cases(end + 1, :) = {'math(0, 0, [''$'' char(92) ''foo$''])', ''};
cases(end + 1, :) = {'math(0, 0, ''$x^2$'', Size=14, Nope=2)', 'OZM:unknownNamedArg'};
cases(end + 1, :) = {'fontset(''Bogus'', 1)', 'OZM:unknownOpt'};
cases(end + 1, :) = {'text(0, 0, ''a'', Size=14)', ''};
for k = 1:size(cases, 1)
  id = '';
  try
    eval(cases{k, 1});
  catch err
    id = err.identifier;
  end
  assert(strcmp(id, cases{k, 2}), [cases{k, 1} ' gave ' id]);
end
