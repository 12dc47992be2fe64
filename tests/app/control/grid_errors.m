% What the grid builtins refuse, outside any instance (figure 0 is made at
% the first call). Each case: the call, the identifier and the message of
% its error; nothing when the call succeeds. An object among the inputs
% sends the call to its class, which has no such method.
obj = class(struct('v', 1), 'Bare');
cases = {};
cases(end + 1, :) = {'hgrid(1)', 'OZM:tooManyArgin', 'Too many input arguments'};
cases(end + 1, :) = {'ngrid(1, ''r'')', 'OZM:tooManyArgin', 'Too many input arguments'};
cases(end + 1, :) = {'sgrid(1, 2, 3)', 'OZM:tooManyArgin', 'Too many input arguments'};
cases(end + 1, :) = {'zgrid({0.5})', 'OZM:wrongType', 'Wrong type'};
cases(end + 1, :) = {'sgrid(int8(1))', 'OZM:wrongType', 'Wrong type'};
cases(end + 1, :) = {'zgrid(obj)', 'OZM:undefFun', 'Undefined function ''zgrid'''};
cases(end + 1, :) = {'sgrid(0.5, Bogus=1)', 'OZM:unknownNamedArg', 'Unknown named argument'};
cases(end + 1, :) = {'zgrid([0.1 0.2], pi, ''r'')', '', ''};
cases(end + 1, :) = {'sgrid(Color=''red'', LineWidth=2)', '', ''};
cases(end + 1, :) = {'hgrid', '', ''};
cases(end + 1, :) = {'ngrid(''k:'')', '', ''};
for k = 1:size(cases, 1)
  id = '';
  message = '';
  try
    eval(cases{k, 1});
  catch err
    id = err.identifier;
    message = err.message;
  end
  assert(strcmp(id, cases{k, 2}) && strcmp(message, cases{k, 3}), ...
         sprintf('%s gave "%s" "%s"', cases{k, 1}, id, message));
end
