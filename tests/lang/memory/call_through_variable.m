% A function value in a variable called on an argument larger than the room
% left: binding it asks for growth, and the call runs again once the block
% has grown.
f = @(w) numel(w);
assert(f(ones(1, 2e6)) == 2e6);
g = @(a, b) numel(a) + numel(b);
assert(g(ones(1, 2e6), zeros(1, 3e6)) == 5e6);
h = @(w) f(w) + 1;
assert(h(ones(1, 6e6)) == 6e6 + 1);
