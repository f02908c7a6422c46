-- wrk: "getrank" of a random score per request, as the game sends it.
local path = "/games/php/deruvudezirode.php"
local headers = {["Content-Type"] = "application/x-www-form-urlencoded"}
math.randomseed(7)

request = function()
  return wrk.format("POST", path, headers, "action=getrank&score=" .. (math.random(0, 6000) * 50))
end

response = function(status, headers, body)
  if status ~= 200 then
    wrk.thread:stop()
  end
end
