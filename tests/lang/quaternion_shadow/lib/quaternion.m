% A user function named like the class: indexed assignment must not reach it.
function r = quaternion(varargin)
  error('the user function quaternion was called');
