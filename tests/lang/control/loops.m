% for over ranges, matrices and empty ranges; while; break and continue.
s = 0;
for k = 1:10
  s = s + k;
end
assert(s == 55)

% A range with a fractional step runs exactly its count.
n = 0;
for t = 0:0.1:0.3
  n = n + 1;
end
assert(n == 4)

n = 0;
for k = 5:1
  n = n + 1;
end
assert(n == 0)

% A loop over a matrix takes its columns.
total = 0;
for c = [1 2; 3 4]
  total = total + c(1) * c(2);
end
assert(total == 1 * 3 + 2 * 4)

i = 0;
while true
  i = i + 1;
  if i >= 7
    break
  end
end
assert(i == 7)

odd = 0;
for k = 1:10
  if mod(k, 2) == 0
    continue
  end
  odd = odd + k;
end
assert(odd == 25)

% Nested loops: break leaves the inner one only.
count = 0;
for a = 1:3
  for b = 1:3
    if b > a
      break
    end
    count = count + 1;
  end
end
assert(count == 6)
