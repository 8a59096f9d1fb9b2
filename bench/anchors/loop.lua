-- The anchor loop in Lua: the same statements as loop.qor, RUNS times (first argument).
local function run()
  local i, a, b, n, s = 0, 0, 0, 0, "abc"
  while i ~= 7800 do
    a = a + i * 3 - 1
    if a > 5000 then a = a - 5000 else b = b + 1 end
    n = n + string.len(s)
    i = i + 1
  end
  return string.format("i=%d a=%d b=%d n=%d s=%s", i, a, b, n, s)
end
local values
for _ = 1, tonumber(arg[1]) do values = run() end
print(values)
