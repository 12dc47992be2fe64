% Stats: the counts and the way the integration ended, on standard error.
[t, y] = ode45(@(t, y) -y, [0 1], 1, odeset(Stats=true));
[t, y] = ode23(@(t, y) -y, [0 1], 1, odeset(Stats=true, OutputFcn=@(t, y) t(end) > 0.5));
[t, y] = ode45(@(t, y) y^2, [0 2], 1, odeset(Stats=true, MinStep=1e-16));
assert(t(end) < 1)
[t, y] = ode45(@(t, y) -y, [-2 -1], 1, odeset(Stats=true));
[t, y] = ode23(@(t, y) -y, [0 1], 1, odeset(Stats=true, EventTime=0.5));
