function [value, terminal, direction] = half_event(t, y)
  % Stops the integration where y falls through 1/2.
  value = y - 0.5;
  terminal = true;
  direction = -1;
