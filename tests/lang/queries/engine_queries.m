% The platform tests, keywords, features, what names denote and whether a
% local is global, the use of the block, and the version and sizes.
use probes

% The platform: Linux.
assert(~ispc() && isunix() && ~ismac())

% Keywords are compared exactly; without argument the whole list.
assert(iskeyword('for') && ~iskeyword('For') && ~iskeyword(''))
k = iskeyword();
assert(islist(k) && numel(k) == 32)
assert(strcmp(k{1}, 'break') && strcmp(k{32}, '_pragma') && strcmp(k{14}, 'hideimplementation'))

% Features: the file table is registered.
assert(hasfeature('fileio') && ~hasfeature('') && ~hasfeature('nonesuch'))

% which: first match wins.
x = 1;
assert(strcmp(which('x'), '(var)/x'))
assert(strcmp(which('visible'), 'probes/visible'))
assert(strcmp(which('sum'), '(native)/sum'))
assert(strcmp(which('while'), '(keyword)/while'))
assert(isempty(which('no_such_name')) && ischar(which('no_such_name')))
assert(visible() == 1)
% From inside the library its private function is seen too; a method by
% its class.
assert(isequal(names_seen(), {'probes/.hidden', 'probes/Tag::label', 'probes/visible'}))
assert(isempty(which('hidden')))

% isglobal: a global, a plain local and an unknown name.
global g
g = 2;
assert(isglobal('g') && ~isglobal('x') && ~isglobal('nonesuch'))
function r = global_inside()
  global g
  y = 1;
  r = [isglobal('g'), isglobal('y')];
endfunction
assert(isequal(global_inside(), [true false]))

% memory: used within max, and the parts of used add up.
m = memory();
assert(isstruct(m) && m.used > 0 && m.used <= m.max)
d = memory('details');
assert(d.data + d.descr + d.variables == d.used && d.used <= d.max)
assert(strcmp(error_of(@() memory('all')), 'OZM:unknownOpt'))

% info: the version, the sizes, and the arguments it refuses.
assert(strcmp(info(), 'OZM 7.0'))
s = info('s');
assert(s.int == 4 && s.double == 8 && s.single == 4 && s.ptr == 8 && ~s.be && ~s.columnwise)
assert(strcmp(error_of(@() info('x')), 'OZM:unknownOpt'))
assert(strcmp(error_of(@() info('')), 'OZM:unknownOpt'))
assert(strcmp(error_of(@() info('I')), 'OZM:unknownOpt'))
assert(strcmp(error_of(@() info('s', 's')), 'OZM:badArg'))
assert(strcmp(error_of(@() inmem(1)), 'OZM:badArg'))
id = '';
try
  info('s', other=2);
catch err
  id = err.identifier;
end
assert(strcmp(id, 'OZM:unknownNamedArg'))

% The internal listing: every record, markers and hooks included, with "-"
% between two libraries.
r = info('internal');
assert(islist(r) && ~isempty(r))
has = @(name) any(cellfun(@(x) strcmp(x, name), r));
assert(has('+errmsgtable') && has('!OZM') && has('@Velkorn') && has('hasfeature') && has('-'))
assert(~strcmp(r{1}, '-') && ~strcmp(r{end}, '-'))
