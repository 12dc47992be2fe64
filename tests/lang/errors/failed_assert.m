a = 1;
b = 2;
assert(a == b, 'a and b differ: %d, %d', a, b)
