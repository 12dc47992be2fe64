% What contour and contour3 refuse, outside any instance. Each case: the
% call and the identifier of its error.
cases = {};
cases(end + 1, :) = {'contour([1 2; 3 4], [1 2 3])', 'OZM:badSize'};
cases(end + 1, :) = {'contour3([1 2; 3 4], 1)', 'OZM:badSize'};
cases(end + 1, :) = {'contour(''ab'')', 'OZM:wrongType'};
cases(end + 1, :) = {'contour(int8([1 2; 3 4]))', 'OZM:wrongType'};
cases(end + 1, :) = {'contour([1 2; 3 4], [], [], ''r'', 5)', 'OZM:tooManyArgin'};
cases(end + 1, :) = {'contour([1 2; 3 4], [], [], ''r'')', ''};
cases(end + 1, :) = {'contour([1 2; 3 4], [0 1 0 1])', ''};
for k = 1:size(cases, 1)
  id = '';
  try
    eval(cases{k, 1});
  catch err
    id = err.identifier;
  end
  assert(strcmp(id, cases{k, 2}), sprintf('%s gave "%s"', cases{k, 1}, id));
end
