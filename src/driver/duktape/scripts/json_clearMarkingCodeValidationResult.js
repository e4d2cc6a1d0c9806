// The register's clearMarkingCodeValidationResult.
var utils = require('kvit10_utils');

function execute(task) { return utils.okOrError(Kvit.clearMarkingCodeValidationResult()); }
