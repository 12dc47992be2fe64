-- 10^7 scalar additions and multiplications in an interpreted loop.
local s = 0
local t0 = os.clock()
for i = 1, 10000000 do
  s = s + i * 0.5
end
local t = os.clock() - t0
print(string.format('check %.1f', s))
print(string.format('time %.6f', t))
