% What plotpoly, mesh and surf refuse, outside any instance (figure 0 is
% made at the first call). Each case: the call, the identifier and the
% message of its error; nothing when the call succeeds.
obj = class(struct('v', 1), 'Bare');
x = [0 1 1 0];
cases = {};
cases(end + 1, :) = {'plotpoly(x, x, x, [1 2 3; 2 3 5])', 'OZM:indexOutOfRange', 'Index out of range'};
cases(end + 1, :) = {'plotpoly(x, x, x, [1 2.5 3])', 'OZM:nonIntegerIndex', 'Non-integer index'};
cases(end + 1, :) = {'plotpoly(x, x, x, [1 2])', 'OZM:badSize', 'Bad size'};
cases(end + 1, :) = {'plotpoly(x, x, x, ''cube'')', 'OZM:unknownOpt', 'Unknown option'};
cases(end + 1, :) = {'plotpoly(x, x, x, ''fan'', ''fz'')', 'OZM:unknownOpt', 'Unknown option'};
cases(end + 1, :) = {'plotpoly(x, x, 1:3, ''fan'')', 'OZM:incompSize', 'Incompatible size'};
cases(end + 1, :) = {'plotpoly(x, x, x, [1 2], [1 2 3])', 'OZM:incompSize', 'Incompatible size'};
cases(end + 1, :) = {'plotpoly(x, x, x, ''fan'', Bogus=1)', 'OZM:unknownNamedArg', 'Unknown named argument'};
cases(end + 1, :) = {'plotpoly(x, x, x, ''strip'', Color=''red'', id=3)', '', ''};
cases(end + 1, :) = {'plotpoly(x(1:2), x(1:2), x(1:2), ''strip'')', '', ''};
cases(end + 1, :) = {'plotpoly([], [], [], ''fan'')', '', ''};
cases(end + 1, :) = {'surf(magic(3), ones(3, 3, 2))', 'OZM:badSize', 'Bad size'};
cases(end + 1, :) = {'surf(magic(3), ones(2, 3))', 'OZM:incompSize', 'Incompatible size'};
cases(end + 1, :) = {'surf(magic(3), ''*'')', 'OZM:unknownOpt', 'Unknown option'};
cases(end + 1, :) = {'mesh(1:2, 1:3, magic(3))', 'OZM:incompSize', 'Incompatible size'};
cases(end + 1, :) = {'mesh(magic(3), ones(3), ''b'')', '', ''};
cases(end + 1, :) = {'mesh(1:5)', '', ''};
cases(end + 1, :) = {'surf(obj)', 'OZM:undefFun', 'Undefined function ''surf'''};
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
