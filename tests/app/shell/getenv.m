% getenv: the environment's value decoded from UTF-8 (tests/app/CMakeLists.txt sets
% OZM_TEST_ACCENT to an e acute); a name that is not set gives the
% 0-by-0 text; a value that is not text is the wrong type.
v = getenv('OZM_NO_SUCH_VARIABLE');
assert(ischar(v) && isequal(size(v), [0 0]))
v = getenv('OZM_TEST_ACCENT');
assert(ischar(v) && isequal(double(v), 233), sprintf('%d ', double(v)))
getenv('OZM_TEST_ACCENT');
assert(isequal(double(ans), 233))
try
    getenv(5);
    failed = false;
catch e
    failed = strcmp(e.identifier, 'OZM:wrongType');
end
assert(failed)
