% An operation that the object's class has no method for names the method.
use bare

b = Bare(3);
caught = '';
try
  c = b * 2;
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:undefFun'))
c = b + 1;
