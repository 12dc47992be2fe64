% The listings of info and inmem as values: functions and methods of the
% test library before and after one of them runs, globals and persistents,
% libraries, tasks, operators, errors and the locals of a function.
use probes

function e = item(list, name)
  % The element of a struct array whose name is given; [] when none.
  e = [];
  for k = 1:numel(list)
    if strcmp(list(k).name, name)
      e = list(k);
      return;
    end
  end
endfunction
has = @(list, name) any(cellfun(@(x) strcmp(x, name), list));

% Functions: late is compiled only once it runs, by name.
f = info('f');
late = item(f, 'late');
assert(strcmp(late.library, 'probes') && strcmp(late.class, '') && ~late.loaded)
assert(isempty(late.line) && isnumeric(late.line))
assert(isempty(item(f, 'label')))
assert(isempty(item(inmem(), 'late')))
feval('late');
late = item(info('f'), 'late');
assert(late.loaded && late.line == 26)
late = item(inmem(), 'late');
assert(strcmp(late.library, 'probes') && late.line == 26 && ~isfield(late, 'loaded'))

% Methods are listed apart, with their class.
m = info('m');
label = item(m, 'label');
assert(strcmp(label.class, 'Tag') && strcmp(label.library, 'probes') && ~label.loaded)
assert(isempty(item(m, 'late')))

% Globals and persistents, by name.
global shared
function r = counter()
  persistent calls
  r = 1;
endfunction
counter();
g = info('g');
p = info('p');
assert(islist(g) && has(g, 'shared') && ~has(g, 'calls'))
assert(islist(p) && has(p, 'calls') && ~has(p, 'shared'))

% Libraries: the program uses probes, which uses none.
assert(has(info('u'), 'probes') && ~has(info('u'), 'nonesuch'))
u = used_here();
assert(islist(u) && isempty(u))
l = info('l');
listed = false;
used_by = false;
for k = 1:numel(l)
  if strcmp(l(k).library, 'probes')
    assert(islist(l(k).sublibraries) && isempty(l(k).sublibraries))
    listed = true;
  end
  used_by = used_by || has(l(k).sublibraries, 'probes');
end
assert(listed && used_by)

% Tasks: the main task alone.
t = info('t');
assert(numel(t) == 1 && t.id == 0 && t.totaltime >= 0)

% Operators: "+" is infix with its function, and prefix with another;
% special operators have none.
o = info('o');
assert(numel(o) == 31)
plus_rows = o(cellfun(@(x) strcmp(x, '+'), {o.name}));
assert(numel(plus_rows) == 2)
assert(strcmp(plus_rows(1).kind, 'infix') && strcmp(plus_rows(1).function, 'plus'))
assert(plus_rows(1).priority == 20)
assert(strcmp(plus_rows(2).kind, 'prefix') && strcmp(plus_rows(2).function, 'uplus'))
q = item(o, '?');
assert(strcmp(q.kind, 'special') && isempty(q.function))

% Errors: no template with a "%", and the codes known by identifier.
e = info('e');
assert(~any(cellfun(@(x) any(x == '%'), {e.msg})))
k = find(cellfun(@(x) strcmp(x, 'OZM:unknownOpt'), {e.id}));
assert(isscalar(k) && strcmp(e(k).msg, 'Unknown option'))

% Builtins: core functions first, then records by library or group.
b = info('b');
assert(strcmp(b(1).name, 'abs') && strcmp(b(1).module, 'OZM') && b(1).trusted)
w = item(b, 'which');
assert(strcmp(w.module, 'OZM') && ~w.trusted)
assert(item(b, 'iskeyword').trusted)

% The locals of the innermost function: defined or not.
function v = locals_here()
  a = 1;
  global shared
  v = info('v');
endfunction
v = locals_here();
assert(isequal({v.name}, {'v', 'a', 'shared'}))
assert(isequal([v.defined], [false true true]))

% A listing asked for as a statement leaves nothing, in a loop.
function n = quiet_listings(fid)
  n = 0;
  for k = 1:3
    info('t', fd=fid);
    info('g', fd=fid);
    n = n + 1;
  end
endfunction
fid = fopen('listings.txt', 'w');
assert(quiet_listings(fid) == 3)
fclose(fid);

% The arguments: inmem takes none, info one, and no other name than fd.
assert(strcmp(error_of(@() inmem('f')), 'OZM:badArg'))
assert(strcmp(error_of(@() info('f', 'm')), 'OZM:badArg'))
assert(strcmp(error_of(@() info('I')), 'OZM:unknownOpt'))
assert(strcmp(error_of(@() info(3)), 'OZM:wrongType'))
id = '';
try
  info('v', file=2);
catch err
  id = err.identifier;
end
assert(strcmp(id, 'OZM:unknownNamedArg'))
