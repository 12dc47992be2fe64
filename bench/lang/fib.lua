-- Recursive calls: fib(25) makes 242785 calls.
local function fib(n)
  if n < 2 then
    return n
  else
    return fib(n - 1) + fib(n - 2)
  end
end
local t0 = os.clock()
local f = fib(25)
local t = os.clock() - t0
print(string.format('check %d', f))
print(string.format('time %.6f', t))
