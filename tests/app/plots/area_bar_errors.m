% What area, bar and barh refuse, outside any instance (figure 0 is made at
% the first call). Each case: the call, the identifier and the message of
% its error; nothing when the call succeeds. An object among the inputs
% sends the call to its class, which has no such method.
obj = class(struct('v', 1), 'Bare');
cases = {};
cases(end + 1, :) = {'area()', 'OZM:incorrectNargin', 'Wrong number of input arguments (0) for function ''area'''};
cases(end + 1, :) = {'area(1, 2, 3, 4)', 'OZM:badArg', 'Bad argument'};
cases(end + 1, :) = {'area(''r'')', 'OZM:badArg', 'Bad argument'};
cases(end + 1, :) = {'area(1:3, ''r'', 1, 2)', 'OZM:badArg', 'Bad argument'};
cases(end + 1, :) = {'area([1 2; 3 4], [1 2 3; 4 5 6])', 'OZM:incompSize', 'Incompatible size'};
cases(end + 1, :) = {'area([1; 2; 3], [1; 2])', 'OZM:incompSize', 'Incompatible size'};
cases(end + 1, :) = {'area([1; 2], [1; 2], [1 2])', 'OZM:nonScalarArg', 'Non-scalar argument'};
cases(end + 1, :) = {'area([1; 2], ''r'', [1 2])', 'OZM:nonScalarArg', 'Non-scalar argument'};
cases(end + 1, :) = {'area({1, 2})', 'OZM:wrongType', 'Wrong type'};
cases(end + 1, :) = {'area(''abc'' == ''abc'')', 'OZM:wrongType', 'Wrong type'};
cases(end + 1, :) = {'area(obj)', 'OZM:undefFun', 'Undefined function ''area'''};
cases(end + 1, :) = {'area(1:2, Bogus=1)', 'OZM:unknownNamedArg', 'Unknown named argument'};
cases(end + 1, :) = {'area(1:2, id=[1 2])', 'OZM:nonScalarArg', 'Non-scalar argument'};
cases(end + 1, :) = {'area(1:2, Color=''red'', id=3)', '', ''};
cases(end + 1, :) = {'bar()', 'OZM:incorrectNargin', 'Wrong number of input arguments (0) for function ''bar'''};
cases(end + 1, :) = {'bar(1, 2, 3, 4, 5)', 'OZM:badArg', 'Bad argument'};
cases(end + 1, :) = {'bar(''s'')', 'OZM:badArg', 'Bad argument'};
cases(end + 1, :) = {'bar(1:3, ''s'', ''r'', ''b'')', 'OZM:badArg', 'Bad argument'};
cases(end + 1, :) = {'bar(1:3, ''r'')', 'OZM:unknownOpt', 'Unknown option'};
cases(end + 1, :) = {'barh(1:3, ''x'', ''r'')', 'OZM:unknownOpt', 'Unknown option'};
cases(end + 1, :) = {'bar(1:3, [1 2 3], [0.5 0.5 0.5])', 'OZM:badSize', 'Bad size'};
cases(end + 1, :) = {'barh([1 2; 3 4; 5 6], ''i'')', 'OZM:badSize', 'Bad size'};
cases(end + 1, :) = {'bar(1:2, [1 2 3])', 'OZM:incompSize', 'Incompatible size'};
cases(end + 1, :) = {'bar([1 2; 3 4; 5 6], ones(2, 2))', 'OZM:incompSize', 'Incompatible size'};
cases(end + 1, :) = {'bar(1:2, ones(4, 2), ''i'')', '', ''};
cases(end + 1, :) = {'bar([1 2; 3 4; 5 6], ones(4, 2), ''i'')', 'OZM:incompSize', 'Incompatible size'};
cases(end + 1, :) = {'bar(1:2, [1 2], 0.5, ''s'', ''r'', [1 2])', 'OZM:nonScalarArg', 'Non-scalar argument'};
cases(end + 1, :) = {'bar({1, 2})', 'OZM:wrongType', 'Wrong type'};
cases(end + 1, :) = {'bar(1:2, obj)', 'OZM:undefFun', 'Undefined function ''bar'''};
cases(end + 1, :) = {'barh(1:2, Bogus=1)', 'OZM:unknownNamedArg', 'Unknown named argument'};
cases(end + 1, :) = {'bar([], [], [])', '', ''};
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
