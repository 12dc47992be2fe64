% superiorto and inferiorto, called in a constructor, decide whose method
% a call with objects of two classes reaches; outside a method they fail.
use ranks

low = Low();
high = High();
mid = Mid();
assert(strcmp(who(low, low), 'Low'))
assert(strcmp(who(low, high), 'High'))
assert(strcmp(who(high, low), 'High'))
assert(strcmp(who(mid, low), 'Low'))
assert(strcmp(who(mid, 1), 'Mid'))

caught = '';
try
  superiorto('Low');
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:notInMethod'))
