% launchurl in ozm-app, which has no opener: false for every text, a URL
% or a program's path; a value that is not text is the wrong type; as a
% statement it leaves no value behind.
assert(islogical(launchurl('http://x')) && ~launchurl('http://x'))
assert(~launchurl('/usr/bin/xterm'))
try
    launchurl(5);
    failed = false;
catch e
    failed = strcmp(e.identifier, 'OZM:wrongType');
end
assert(failed)
clear ans
launchurl('http://x');
try
    a = ans;
    left = true;
catch e
    left = ~strcmp(e.identifier, 'OZM:undefVar');
end
assert(~left)
