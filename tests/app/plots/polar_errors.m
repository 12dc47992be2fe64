% What polar, circle, activeregion and quiver refuse, outside any instance
% (figure 0 is made at the first call). Each case: the call and the message
% of its error. An object among the inputs is refused as a wrong type, so
% the call is tried as a method of the object's class, which has none.
o = class(struct('x', 1), 'Thing');
cases = {};
% Column counts that differ, an empty rho included.
cases(end + 1, :) = {'polar([1 2 3], zeros(1, 0))', 'Incompatible size'};
cases(end + 1, :) = {'polar([1 2], [1 2 3])', 'Incompatible size'};
cases(end + 1, :) = {'polar(ones(2, 2), ones(3, 2))', 'Incompatible size'};
cases(end + 1, :) = {'polar(1, o)', 'Undefined function ''polar'''};
cases(end + 1, :) = {'polar(1, 1, ''r'', [1 2])', 'Non-scalar argument'};
cases(end + 1, :) = {'polar(1, 1, ''q'')', 'Unknown option'};
cases(end + 1, :) = {'polar(1, 1, Bogus=1)', 'Unknown named argument'};
cases(end + 1, :) = {'polar(1, id=2)', 'Too few input arguments'};
cases(end + 1, :) = {'polar(1, 1, ''r'', 1, 2)', 'Too many input arguments'};
cases(end + 1, :) = {'circle([1 2], [1 2 3], 1)', 'Incompatible size'};
cases(end + 1, :) = {'circle([1 2], [1; 2], 1)', 'Incompatible size'};
cases(end + 1, :) = {'circle(0, 0, 1, ''r'', [1 2])', 'Non-scalar argument'};
cases(end + 1, :) = {'circle(0, 0, int8(1))', 'Wrong type'};
cases(end + 1, :) = {'circle(o, 0, 1)', 'Undefined function ''circle'''};
cases(end + 1, :) = {'circle(0, 0, 1, ''q'')', 'Unknown option'};
cases(end + 1, :) = {'circle(0, 0, 1, Bogus=1)', 'Unknown named argument'};
cases(end + 1, :) = {'circle(0, 0, id=1)', 'Too few input arguments'};
cases(end + 1, :) = {'activeregion(0, 1, 0, 2)', 'Too few input arguments'};
cases(end + 1, :) = {'activeregion(0, 1, 2, id=3)', 'Too few input arguments'};
cases(end + 1, :) = {'activeregion(0, 1, 0, 2, 3, 4)', 'Illegal error'};
cases(end + 1, :) = {'activeregion(0, 1, 0, 2, 3, id=4)', 'Illegal error'};
cases(end + 1, :) = {'activeregion([0 1], [0 1 2], 3)', 'Incompatible size'};
cases(end + 1, :) = {'activeregion(''ab'', [0 1], 3)', 'Wrong type'};
cases(end + 1, :) = {'activeregion(0, 1, 0, 2, [7 8])', 'Non-scalar argument'};
cases(end + 1, :) = {'activeregion(0, [1 2], 0, 2, 7)', 'Non-scalar argument'};
cases(end + 1, :) = {'activeregion(o, 1, 3)', 'Undefined function ''activeregion'''};
cases(end + 1, :) = {'activeregion([0 1], [0 1], 3, Bogus=1)', 'Unknown named argument'};
% x of 3 elements for a field of 2 x 4.
cases(end + 1, :) = {'quiver(1:3, 1:2, ones(2, 4), ones(2, 4))', 'Incompatible size'};
cases(end + 1, :) = {'quiver(1:4, 1:3, ones(2, 4), ones(2, 4))', 'Incompatible size'};
cases(end + 1, :) = {'quiver([1 2], [1 2 3])', 'Incompatible size'};
cases(end + 1, :) = {'quiver([1 2], [1 2], [1 2])', 'Non-scalar argument'};
cases(end + 1, :) = {'quiver(int8(1), 1)', 'Wrong type'};
cases(end + 1, :) = {'quiver(1, 1, 1, ''q'')', 'Unknown option'};
cases(end + 1, :) = {'quiver(1, 1, 1, 1, 1, 2)', 'Wrong type'};
cases(end + 1, :) = {'quiver(1, 1, 1, ''r'', 2)', 'Too many input arguments'};
cases(end + 1, :) = {'quiver(1, 1, id=3)', 'Unknown named argument'};
cases(end + 1, :) = {'quiver(1, o)', 'Undefined function ''quiver'''};
% What they take; polar's text is tried again as its character codes.
cases(end + 1, :) = {'polar(''ab'', [1 2])', ''};
cases(end + 1, :) = {'polar(1, 1, LineWidth=2, id=3)', ''};
cases(end + 1, :) = {'circle(0, 0, 1, Color=''red'')', ''};
cases(end + 1, :) = {'quiver(1:4, (1:2)'', ones(2, 4), ones(2, 4), 0.5, ''g'')', ''};
cases(end + 1, :) = {'quiver(1, 1, 1, Color=''red'')', ''};
for k = 1:size(cases, 1)
  message = '';
  try
    eval(cases{k, 1});
  catch err
    message = err.message;
  end
  assert(strcmp(message, cases{k, 2}), sprintf('%s gave "%s"', cases{k, 1}, message));
end
