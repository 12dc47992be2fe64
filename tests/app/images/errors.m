% What image, pcolor and colormap refuse, outside any instance (figure 0
% is made at the first call). Each case: the call and its error.
cases = {};
cases(end + 1, :) = {'image(zeros(4, 5, 2))', 'OZM:badSize'};
cases(end + 1, :) = {'image(zeros(2), [0 1 0])', 'OZM:badSize'};
cases(end + 1, :) = {'image(zeros(2), zeros(2), zeros(3))', 'OZM:incompSize'};
cases(end + 1, :) = {'image(zeros(2), zeros(2), uint8(zeros(2)))', 'OZM:wrongType'};
cases(end + 1, :) = {'image(int8([1 2]))', 'OZM:wrongType'};
cases(end + 1, :) = {'image(zeros(2), Bogus=1)', 'OZM:unknownNamedArg'};
cases(end + 1, :) = {'pcolor([1 2 3], [1 2], ones(2, 2))', 'OZM:incompSize'};
cases(end + 1, :) = {'pcolor(1:3, [1 2 3], ones(2, 3))', 'OZM:incompSize'};
cases(end + 1, :) = {'pcolor(ones(2, 3, 2))', 'OZM:wrongType'};
cases(end + 1, :) = {'colormap([0 0 2])', 'OZM:outOfRangeArg'};
cases(end + 1, :) = {'colormap([0 NaN 1])', 'OZM:outOfRangeArg'};
cases(end + 1, :) = {'colormap([0 0])', 'OZM:badSize'};
cases(end + 1, :) = {'image([0 1], id=3)', ''};
for k = 1:size(cases, 1)
  id = '';
  try
    eval(cases{k, 1});
  catch err
    id = err.identifier;
  end
  assert(strcmp(id, cases{k, 2}), sprintf('%s gave "%s"', cases{k, 1}, id));
end
% Reading without a colour map gives [], after one its colours.
assert(isequal(colormap(), []));
colormap([0 0.5 1; 1 0.5 0]);
assert(isequal(colormap(), [0 0.5 1; 1 0.5 0]));
