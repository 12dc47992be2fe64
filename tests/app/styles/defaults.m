% defaultstyle changes the settings of the figures made after it, not
% those of the figures there already.
a = figure();
defaultstyle('draw', 'r');
defaultstyle('plotmargin', Left=7);
b = figure();
d = defaultstyle('draw');
assert(strcmp(d.Color, 'red'));
figure(a);
s = figurestyle('draw');
m = figurestyle('plotmargin');
assert(strcmp(s.Color, 'black') && m.Left == 4);
figure(b);
s = figurestyle('draw');
m = figurestyle('plotmargin');
assert(strcmp(s.Color, 'red') && m.Left == 7);
% figurestyle leaves the defaults.
figurestyle('draw', 'g');
d = defaultstyle('draw');
assert(strcmp(d.Color, 'red'));
