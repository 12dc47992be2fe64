% What plot and line refuse, outside any instance (figure 0 is made at the
% first call). Each case: the call and the identifier of its error.
cases = {};
cases(end + 1, :) = {'plot([1 2 3 4 5; 1 2 3 4 5], ones(3, 5))', 'OZM:incompSize'};
cases(end + 1, :) = {'plot(1:4, 1:5)', 'OZM:incompSize'};
cases(end + 1, :) = {'plot(1:2, 3:4, 7, ''r'')', 'OZM:wrongType'};
cases(end + 1, :) = {'plot(1:2, 3:4, ''r'', [1 2])', 'OZM:nonScalarArg'};
cases(end + 1, :) = {'plot(1:2, Bogus=1)', 'OZM:unknownNamedArg'};
cases(end + 1, :) = {'plot(1:2, Color=''bogus'')', 'vk:colorname'};
cases(end + 1, :) = {'line([1 1 1], 2)', 'OZM:badSize'};
cases(end + 1, :) = {'line3([1 0 0; 0 1 0; 0 0 1], [1; 2; 3])', 'OZM:badSize'};
cases(end + 1, :) = {'plot([], [])', ''};
cases(end + 1, :) = {'line(zeros(0, 2), zeros(0, 1))', ''};
for k = 1:size(cases, 1)
  id = '';
  try
    eval(cases{k, 1});
  catch err
    id = err.identifier;
  end
  assert(strcmp(id, cases{k, 2}), sprintf('%s gave "%s"', cases{k, 1}, id));
end
