% figure() makes a figure and gives its id; figure(n) selects one.
a = figure();
b = figure();
assert(a == 0 && b == 1);
assert(figure(0) == 0);
% An id without a figure, or not a whole number, is refused.
ids = {};
for n = [7 -1 0.5]
  try
    figure(n);
    ids{end + 1} = '';
  catch err
    ids{end + 1} = err.identifier;
  end
end
assert(isequal(ids, {'VK:invalidFigureId', 'VK:invalidFigureId', 'OZM:nonIntArg'}));
