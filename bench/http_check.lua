-- wrk script: every answer's status and body must equal the reference answer
-- (a file given after "--": its first line the status, the rest the body).
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  local f = assert(io.open(args[1], "rb"))
  reference = f:read("*a")
  f:close()
  checked = 0
  wrong = 0
end

function response(status, headers, body)
  checked = checked + 1
  if tostring(status) .. "\n" .. body ~= reference then
    wrong = wrong + 1
  end
end

function done(summary, latency, requests)
  local c, w = 0, 0
  for _, t in ipairs(threads) do
    c = c + t:get("checked")
    w = w + t:get("wrong")
  end
  io.write(string.format("checked %d answers, %d wrong\n", c, w))
end
